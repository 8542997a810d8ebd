#pragma once
// SHA-256 of bytes, whole or fed piece by piece as a file is read.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(const char* bytes, std::size_t length);
    // Lower-case hexadecimal of everything added.
    std::string hex() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string Sha256Hex(std::string_view bytes);

}  // namespace ui
