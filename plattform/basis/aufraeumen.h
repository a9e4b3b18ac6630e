// Aufraeumen: runs a function when the scope ends, on every way out.
//
//   FILE* f = std::fopen(...);
//   Aufraeumen schliessen([&] { std::fclose(f); });
//
// abbrechen() disarms it, for the path on which ownership moves elsewhere.
#pragma once

#include <utility>

template <class F>
class [[nodiscard]] Aufraeumen {
 public:
  explicit Aufraeumen(F f) : f_(std::move(f)) {}
  Aufraeumen(const Aufraeumen&) = delete;
  Aufraeumen& operator=(const Aufraeumen&) = delete;
  ~Aufraeumen() {
    if (aktiv_) f_();
  }
  void abbrechen() { aktiv_ = false; }

 private:
  F f_;
  bool aktiv_ = true;
};
