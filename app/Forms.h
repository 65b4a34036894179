#pragma once

#include "app/Main.h"

#include <memory>

// The main window and the nine others, created in the program's order.
[[nodiscard]] std::unique_ptr<TMainForm> createForms(TMainForm::Options options);
