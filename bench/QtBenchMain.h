// The main of a benchmark whose code needs Qt: a platform (the offscreen one when none is set)
// and an application object of the kind the code needs, alive while the benchmarks run.
#pragma once

#include <benchmark/benchmark.h>
#include <QtGlobal>

template <typename Application>
int RunQtBenchmarks(int argc, char** argv, void (*registerMore)() = nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const Application application(argc, argv);
    if (registerMore != nullptr) {
        registerMore();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
