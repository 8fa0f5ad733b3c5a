// The main() of the benchmarks that need windows: a widget application on
// the offscreen platform around the benchmark run. The application lives
// in main: one left to the static destructors would be torn down after the
// parts of Qt it still refers to.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
