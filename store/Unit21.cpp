// placeholder until written
#include "store/Unit21.h"
TForm2* Form2 = nullptr;
TForm2::TForm2() {}
