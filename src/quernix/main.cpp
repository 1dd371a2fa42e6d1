/*
 * Runs the program on the platform's system, which must outlive it.
 */
#include "platform/platform.h"
#include "quernix/quernix.h"

int main(int argc, char** argv) {
  const std::unique_ptr<platform::System> system = platform::open_system(argc, argv);
  quernix::Quernix program(*system);
  return program.RUN();
}
