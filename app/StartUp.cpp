// placeholder until written
#include "app/Unit20.h"
void TForm1::Timer2Timer(QObject*) {}
