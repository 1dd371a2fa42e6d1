// quernix-torol's private directories (the companion frame's, under its own prefixes).
#pragma once

#include "companion/private_dir.h"
#include "torol/torol_prefixes.h"

namespace torol {

using companion::private_dir_name;
using companion::PrivateDir;
using companion::random_suffix;

}  // namespace torol
