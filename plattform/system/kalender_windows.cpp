/*
 * Reads Windows' local time, whose month and year need no shifting.
 */
#include "kalender.h"

#include <windows.h>

namespace kalender {

Datum heute() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wDay, t.wMonth, t.wYear};
}

}  // namespace kalender
