#include "frame/defaults.h"

void LoadDefaults()
{
}
