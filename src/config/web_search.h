// The search-engine table and the web search: a query opened in the default
// browser with the engine the user chose ([search_engine] engine).
#pragma once

#include <map>
#include <string>
#include <string_view>

// Engine key to URL prefix; a search address is the prefix followed directly
// by the query. The five public engines always; the AI-search partner's row
// (its key and host are [partners] settings) only while both are set, so an
// unconfigured partner never takes a search. Built anew on every call.
std::map<std::string, std::string> GetSearchEngineTable();

// The URL prefix of the configured engine; an engine missing from the table
// (the empty default included) means "baidu".
std::string ConfiguredSearchPrefix();

// Opens the configured engine's search for the query in the default browser;
// always true (the shell's result is not examined). The query is not
// encoded: the caller passes it as it is to appear in the address.
bool OpenWebSearch(const std::wstring& query);
// The same with a narrow query in code page 936.
bool OpenWebSearchA(const std::string& query);

// The host of an absolute address ("scheme://[user@]host[:port]/..."), in
// lower case; empty when the text has no scheme or no host.
std::string UrlHost(std::string_view url);

// True when the address lies on the AI-search partner's host (compared as a
// parsed host, never as a substring); false while no partner is configured.
bool IsAiSearchAddress(std::string_view url);
