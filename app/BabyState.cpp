#include "app/BabyState.h"

TBabyState BabyState;
