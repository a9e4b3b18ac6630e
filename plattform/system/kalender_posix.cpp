/*
 * Breaks the current time down locally, shifting tm's zero-based month and 1900-based year.
 */
#include "kalender.h"

#include <ctime>

namespace kalender {

Datum heute() {
  const std::time_t jetzt = std::time(nullptr);
  std::tm t{};
  localtime_r(&jetzt, &t);
  return {t.tm_mday, t.tm_mon + 1, t.tm_year + 1900};
}

}  // namespace kalender
