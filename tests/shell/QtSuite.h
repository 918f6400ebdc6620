// The base of test suites that run on the real toolkit: the Qt platform is made once per suite.
#pragma once

#include "platform/qt/QtPlatform.h"

#include <gtest/gtest.h>

namespace vk27 {

class TQtSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { Platform = new TQtPlatform(); }
    static void TearDownTestSuite()
    {
        delete Platform;
        Platform = nullptr;
    }

    static inline TQtPlatform* Platform = nullptr;
};

} // namespace vk27
