// The one rule for phrase expressions built from settings and command words:
// ECMAScript, ASCII case ignored, over code page 936 bytes as they are. An
// expression that does not compile, that the engine would never finish (a
// quantifier on a quantifier, or on a group holding one) or would misread (a
// number too long), or whose matching fails (the library's complexity and
// stack errors) is no match.
#pragma once

#include <string>
#include <string_view>

// True when a quantifier follows another one (other than the "?" that makes
// one lazy): no valid ECMAScript expression, though the library's engine
// accepts some of them and then never ends matching.
bool HasRepeatedQuantifier(std::string_view pattern);

// True for an expression the library's engine mishandles: a repeated
// quantifier; a quantified group that holds a quantifier or may match
// nothing (its backtracking takes exponential time); or a count or
// back-reference number of more than nine digits (the engine's own reading
// of it overflows).
bool EngineMishandles(std::string_view pattern);

// The whole text matches the expression, ASCII case ignored.
bool FullMatchIgnoringCase(const std::string& expression, std::string_view text);
