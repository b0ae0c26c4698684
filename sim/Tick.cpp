// placeholder until written
#include "app/Unit20.h"
void TForm1::Timer1Timer(QObject*) {}
void TForm1::Cry(QObject*) {}
void TForm1::BigCry(QObject*) {}
