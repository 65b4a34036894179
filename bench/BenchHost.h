#pragma once

// The operation host of the benchmarks that run an operation without a
// window: nothing is shown, every question is answered yes, and a warning
// stops the run.

#include "db/DbError.h"
#include "ops/OperationHost.h"

class QuietHost : public OperationHost {
public:
    void setStatusText(int, const QString&) override {}
    void setProgressMode(bool) override {}
    void setProgress(int) override {}
    void information(const QString&) override {}
    void warning(const QString& text) override { throw DbError(text); }
    bool confirm(const QString&) override { return true; }
    bool question(const QString&) override { return true; }
    [[nodiscard]] bool cancelRequested() const override { return false; }
    void clearCancel() override {}
    void processEvents() override {}
};
