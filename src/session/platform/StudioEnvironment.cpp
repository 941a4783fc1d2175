/*
 * Builds the session environment for the real machine by giving each StudioEnvironment field a
 * live implementation. The runner and transport factories capture nothing, so every call makes a
 * new object. softwareSettingsDirectory, documentWrites, panels, endpoints and serviceTiming are
 * not set here and keep their defaults.
 */
#include "session/platform/StudioEnvironment.h"

#include "engine/pipeline/delivery/HardwareEncoder.h"
#include "engine/process/ProcessRunner.h"
#include "model/settings/WorkflowStore.h"
#include "services/LiveHTTP.h"
#include "session/platform/LiveMediaEngine.h"
#include "session/platform/LivePipeline.h"
#include "session/platform/LiveVault.h"

#include <QProcessEnvironment>

namespace kinoloom {

StudioEnvironment StudioEnvironment::live()
{
    StudioEnvironment environment;
    environment.userDefaults = std::make_shared<QSettings>(QStringLiteral("Kinoloom"), QStringLiteral("Kinoloom"));
    environment.applicationDataDirectory = [] { return WorkflowStore::applicationSupportDirectory(); };
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    environment.makeRunner = [](const std::optional<QString> &temporaryFolder) {
        // The system environment is read on each call rather than once in live(), so a runner sees
        // the variables as they are when it is made; a given TMPDIR replaces any inherited value.
        QProcessEnvironment children = QProcessEnvironment::systemEnvironment();
        if (temporaryFolder)
            children.insert(QStringLiteral("TMPDIR"), *temporaryFolder);
        return std::make_shared<ProcessRunner>(children.toStringList());
    };
    environment.makeTransport = [] { return std::make_shared<LiveHTTP>(); };
    environment.makeMediaEngine = LiveMediaEngine::factory();
    environment.makePipeline = LivePipeline::factory();
    // Only the h264_vaapi encoder counts, and the render node is looked up only after that encoder
    // is found available.
    environment.hardwareH264Device = []() -> std::optional<QString> {
        if (!hardwareEncoder::available(QStringLiteral("h264_vaapi")))
            return std::nullopt;
        return hardwareEncoder::renderNode();
    };
    environment.vault = std::make_shared<LiveVault>();
    environment.openBrowser = LoopbackLogin::systemBrowser();
    return environment;
}

} // namespace kinoloom
