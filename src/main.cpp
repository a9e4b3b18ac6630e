#include <iostream>

#include "konsole_windows.h"
#include "lauf.h"

int main() {
  konsoleVorbereiten();
  return eingang(lauf, std::cin, std::cout);
}
