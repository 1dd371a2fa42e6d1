// The images that quernix-torol meets on its PATHs, in the collection walk's order, before any
// is acted on: so that no file moved on the way is met twice.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "collection/collection.h"

namespace torol {

struct Met {
  std::string path;
  std::string reason;  // empty when it may be checked
};

// The images in the walk's order, each closed again at once: the check opens it its own way. A
// PATH that does not exist goes to `missing` with the walk's reason.
class MetCollector final : public collection::Visitor {
 public:
  using Missing = std::function<void(const std::string& path, const std::string& reason)>;
  MetCollector(std::vector<Met>& met, Missing missing) : met_(met), missing_(std::move(missing)) {}

  void image(collection::Image& image) override;
  void missing(const std::string& path, const std::string& reason) override {
    missing_(path, reason);
  }

 private:
  std::vector<Met>& met_;
  Missing missing_;
};

}  // namespace torol
