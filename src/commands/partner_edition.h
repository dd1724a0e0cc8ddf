// The partner edition: its channel value, the two forms of its assistant's
// name and the name of the online shop a common command may carry. Constants
// of the build (these are the project's own placeholders); tests set theirs.
#pragma once

#include <string>

struct PartnerEdition {
  std::string channel;               // compared with [start] channel exactly
  std::wstring assistantSimplified;  // two Chinese characters
  std::wstring assistantTraditional;
  std::wstring shopName;             // two Chinese characters
};

// The edition in force: the build's unless a test replaced it.
const PartnerEdition& GetPartnerEdition();
// Replaces the edition until the next call; from one thread, before the
// executor runs. Passing the build's values puts them back.
void SetPartnerEditionForTesting(const PartnerEdition& edition);
// The build's values.
PartnerEdition BuildPartnerEdition();
