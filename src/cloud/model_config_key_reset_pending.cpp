// Not yet built: the model fetch after a key reset comes with the key
// assignment on the server. Until then a reset changes nothing locally.
#include "cloud/model_config.h"

void CModelConfig::RefreshAfterKeyReset() {}
