/*
 * Gives the header's extern record its one storage, starting from its member defaults.
 */
#include "game/BabyState.h"

TBabyState BabyState;
