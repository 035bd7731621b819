#include "Model/TemplateJson.h"
