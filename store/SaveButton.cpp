// placeholder until written
#include "app/Unit20.h"
void TForm1::BitBtn5Click(QObject*) {}
