#include "ScratchFolders.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Every processor reads and writes the settings file when it is built: before any test runs, point
    the folder tree at a scratch folder for the whole program. */
class ScratchSettingsRoot : public ::testing::Environment
{
public:
    void SetUp() override
    {
        root = std::make_unique<tessmark::test::ScratchFolder>();
        tessmark::PluginSettings::setRootOverrideForTesting(root->get());
    }
    void TearDown() override
    {
        tessmark::PluginSettings::setRootOverrideForTesting({});
        root.reset();
    }

private:
    std::unique_ptr<tessmark::test::ScratchFolder> root;
};

[[maybe_unused]] const auto* const scratchSettingsRoot =
    ::testing::AddGlobalTestEnvironment(new ScratchSettingsRoot);
} // namespace
