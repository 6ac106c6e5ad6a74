/*
 * Registers the program's defaults table on the given store, together with the grouping presets'
 * registered defaults.
 */
#include "ui/shell/LVAppDefaults.hpp"

#include "library/LVGroupRulePresetsManager.hpp"
#include "platform/foundation/UserDefaults.hpp"

void LVAppDefaults::registerDefaults(lvp::UserDefaults& defaults) {
    LVDefaults::registerDefaults(defaults, LVGroupRulePresetsManager::registeredDefaults());
}
