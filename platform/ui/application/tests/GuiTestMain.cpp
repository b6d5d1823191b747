// The main() of every GUI test program: one application object for all the tests in it.
#include "platform/ui/application/TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    ui::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
