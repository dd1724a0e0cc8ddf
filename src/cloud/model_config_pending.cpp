// Not yet built: the server side of the key configuration (the model
// request, the saved key file, the refresh) and the product-picture
// downloads; they need the program's HTTP helpers. Until they come, the
// model is filled only from the files in "Mouse/", and picture paths are
// registered without their files.
#include "cloud/model_config.h"

void CModelConfig::LoadFromServer() {}

void CModelConfig::RefreshFromServer() {}

void CModelConfig::LoadServer(const std::string&, const std::string&) {}

void CModelConfig::DownloadPicture(const std::string&, const std::filesystem::path&) {}
