/*
 * Prepares the console before any output, then exits with eingang's code for lauf.
 */
#include <iostream>

#include "konsole_windows.h"
#include "lauf.h"

int main() {
  konsoleVorbereiten();
  return eingang([] { return lauf(std::cout); }, std::cin, std::cout);
}
