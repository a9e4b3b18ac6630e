// Puffer: a byte buffer that grows at its end, for output written front to
// back, up to texts of hundreds of megabytes.
//
// It lives on malloc and realloc. Where the system can (glibc moves a large
// block with mremap), growing it does not hold the old and the new block at
// once, which a growing std::string does, so a large text needs its own size
// in memory, not twice that. Running out of memory throws std::bad_alloc, as
// with a std::string. A Puffer moves; it is never copied.
//
//   Puffer aus;
//   aus += "<w:t>";
//   char* platz = aus.verlaengere(n);  // n bytes at the end, written in place
//   std::string_view fertig = aus.ansicht();
//
// Pointers and views into it (daten(), ansicht(), what verlaengere()
// returned) hold until the next call that makes it longer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

class Puffer {
 public:
  Puffer() = default;
  Puffer(Puffer&& p) noexcept;
  Puffer& operator=(Puffer&& p) noexcept;
  ~Puffer();

  // Appends s.
  Puffer& operator+=(std::string_view s) {
    if (!s.empty()) std::memcpy(verlaengere(s.size()), s.data(), s.size());
    return *this;
  }

  // n more bytes at the end, not yet written: where they begin.
  char* verlaengere(std::size_t n) {
    if (n > kapazitaet_ - groesse_) wachse(n);
    char* ende = daten_ + groesse_;
    groesse_ += n;
    return ende;
  }

  // Drops the bytes from n on; a larger n changes nothing. The memory stays
  // for what is appended next.
  void kuerzeAuf(std::size_t n) {
    if (n < groesse_) groesse_ = n;
  }

  [[nodiscard]] std::size_t groesse() const { return groesse_; }
  // The bytes, to be changed in place; nullptr while nothing was ever appended.
  [[nodiscard]] char* daten() { return daten_; }
  [[nodiscard]] std::string_view ansicht() const { return {daten_, groesse_}; }

 private:
  // Makes room for n more bytes.
  void wachse(std::size_t n);

  char* daten_ = nullptr;
  std::size_t groesse_ = 0;
  std::size_t kapazitaet_ = 0;
};
