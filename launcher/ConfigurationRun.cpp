/*
 * Runs the first-run configuration as one sequence: it loads the scan registry, then reads and
 * clears the stored settings, configures the custom filters, saves everything and writes the init
 * and version marks. Finally it chooses the next intro page. Each status change is followed by
 * doEvents so the window can repaint. The local `line` records the step reached and goes into the
 * error record if the guard catches a fault. Steps 4 to 6 are numbered inside
 * ConfigureCustomFilters' own record.
 */
#include "launcher/ConfigurationRun.h"

#include "kernel/CrashGuard.h"
#include "launcher/CustomFilters.h"
#include "scanreg/RegistryLoader.h"
#include "scanreg/SelectionSettings.h"

namespace vl {

std::optional<int> RunConfiguration(LauncherContext& context, const ConfigurationHooks& hooks)
{
    // Events run after every status change, so the window shows each state as it is set.
    auto status = [&](int line, StatusState state) {
        if (hooks.status) hooks.status(line, state);
        if (hooks.doEvents) hooks.doEvents();
    };
    auto pause = [&] {
        if (hooks.pause) hooks.pause(1.0);
    };

    status(0, StatusState::Working);
    bool ended = false;
    // `ended` covers a shutDown hook that returns; the run still stops after a shutdown.
    RegistryLoadHooks load{hooks.messages, hooks.crash, [&] {
                               ended = true;
                               if (hooks.shutDown) hooks.shutDown();
                           },
                           hooks.doEvents, true};
    const RegistryLoadResult loaded = LoadRegistry(context.registry, context.folders, load);
    if (ended || loaded != RegistryLoadResult::Loaded) return std::nullopt;

    int16_t line = 1;
    const bool completed = Guard(
        hooks.crash, "DoFrame",
        [&] {
            // Stored values are read before both application sections are deleted, so the user's
            // settings survive into the rewritten store.
            ReadSelectionSettings(context.registry, context.store, false);
            LoadSettings(context.store, context.settings);
            line = 2;
            // Both the current and the older application name go: the run writes everything anew.
            context.store.DeleteApplication(kSettingsApplication);
            context.store.DeleteApplication("Velmora");
            status(0, StatusState::Done);
            status(1, StatusState::Working);

            line = 3;
            CustomFilterOptions filters;
            filters.searchDrives = hooks.searchDrives;
            filters.windowsFolder = context.folders.WindowsFolder;
            filters.doEvents = hooks.doEvents;
            // Inside this guard a fault of the filters is reported once and ends the run here.
            ConfigureCustomFilters(context.registry, filters, hooks.crash);

            line = 7;
            status(1, StatusState::Done);
            status(2, StatusState::Working);
            // Categories are not written back: they return to the scan registry's defaults.
            SaveSelectionSettings(context.registry, context.store, false);
            SaveSettings(context.store, context.settings);

            line = 8;
            pause();
            status(2, StatusState::Done);
            status(3, StatusState::Working);
            pause();

            line = 9;
            // These marks are written last, so they are stored only for a run that reached this
            // point.
            context.store.Set(kSettingsApplication, kSettingsSection, "InitSettings", "True");
            context.store.Set(kSettingsApplication, kSettingsSection, "VelmoraVersion", LauncherVersionText(hooks.own));
        },
        [&](ErrorRecord& r) { r.line = line; });
    if (!completed) return std::nullopt;
    // 3 is the completed page; 2 is the component update page, when the common controls are not in
    // order.
    return CommonControlsInOrder(hooks.commonControls) ? 3 : 2;
}

} // namespace vl
