/*
 * Runs the application around one StudioModel: options give settings, environment factory and
 * folders, the constructor applies the appearance, claimSingleInstance() decides whether this
 * process runs, and start() makes the session, commands, automatic save and main window. Commands
 * reach back through signals to show the settings, help and components windows, each made once and
 * raised again. Closing the main window is caught by the event filter and turned into quit(),
 * which hides every window, awaits the session's finishWork() in a coroutine and only then ends
 * the event loop; the destructor tears windows down before the session.
 */
#include "ui/shell/KinoloomApp.h"

#include "session/StudioModel.h"
#include "session/preview/PreviewPlayer.h"
#include "ui/help/HelpView.h"
#include "ui/help/PrimitiveShowcase.h"
#include "ui/settings/StudioSettings.h"
#include "ui/shell/AutomaticSave.h"
#include "ui/shell/LiveFilePanels.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PaneSlot.h"
#include "ui/shell/ShortcutPriority.h"
#include "ui/shell/SingleInstance.h"
#include "ui/shell/StudioCommands.h"
#include "ui/shell/WindowPlacement.h"
#include "ui/shell/WindowSnapshot.h"
#include "ui/style/Appearance.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace kinoloom {

namespace {

// Settings and help open at these sizes; the components window takes its content's size.
constexpr QSize settingsSize{650, 500};
constexpr QSize helpSize{900, 700};

} // namespace

// The environment is a deferred factory, so a start that loses the single-instance claim builds no
// session environment; its file panels are Qt file dialogs.
KinoloomOptions KinoloomOptions::live()
{
    KinoloomOptions options;
    options.defaults = std::make_shared<QSettings>(QStringLiteral("Kinoloom"), QStringLiteral("Kinoloom"));
    options.environment = [] {
        StudioEnvironment environment = StudioEnvironment::live();
        environment.panels = std::make_shared<LiveFilePanels>();
        return environment;
    };
    options.evidenceFolder = WindowSnapshot::defaultFolder();
    return options;
}

KinoloomApp::KinoloomApp(KinoloomOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_appearance(new Appearance(m_options.defaults, this))
{
    // Applied at construction, before any window exists.
    m_appearance->apply();
}

KinoloomApp::~KinoloomApp()
{
    // Windows first: they read the session while they close.
    delete m_settingsWindow;
    delete m_helpWindow;
    delete m_componentsWindow;
    // Removed first so events the window sends while it is destroyed are no longer routed to
    // eventFilter.
    if (m_mainWindow)
        m_mainWindow->removeEventFilter(this);
    delete m_mainWindow;
    delete m_automaticSave;
    delete m_commands;
    // Released last, after the windows, automatic save and commands that use it.
    m_model.reset();
}

bool KinoloomApp::claimSingleInstance()
{
    m_instance = new SingleInstance(m_options.runtimeFolder, this);
    // False means another Kinoloom runs and has been given the project; no signals are connected
    // then.
    if (!m_instance->claim(m_options.project))
        return false;
    connect(m_instance, &SingleInstance::activationRequested, this, &KinoloomApp::raiseWindows);
    connect(m_instance, &SingleInstance::openRequested, this, &KinoloomApp::openHandedProject);
    return true;
}

void KinoloomApp::start()
{
    // The environment is made only now, once this process is known to be the one that runs.
    StudioEnvironment environment = m_options.environment();
    environment.userDefaults = m_options.defaults;
    m_model = std::make_unique<StudioModel>(std::move(environment));
    PreviewPlayer::loadMediaBackend();
    m_commands = new StudioCommands(m_model.get());
    m_automaticSave = new AutomaticSave(m_model.get());

    connect(m_commands, &StudioCommands::settingsRequested, this, &KinoloomApp::showSettings);
    connect(m_commands, &StudioCommands::accountSettingsRequested, this, &KinoloomApp::showAccountSettings);
    connect(m_commands, &StudioCommands::helpRequested, this, &KinoloomApp::showHelp);
    connect(m_commands, &StudioCommands::componentsRequested, this, &KinoloomApp::showComponents);
    connect(m_commands, &StudioCommands::closeWindowRequested, this, &KinoloomApp::closeActiveWindow);
    // Queued, so quit() runs after the command's own handler has returned.
    connect(m_commands, &StudioCommands::quitRequested, this, &KinoloomApp::quit, Qt::QueuedConnection);
    connect(m_commands, &StudioCommands::snapshotRequested, this, [this] { captureWindow(); });
    connect(m_commands, &StudioCommands::sizedSnapshotRequested, this,
            [this](QSize size) { captureWindowAtSize(size); });
    // Listens application-wide on behalf of the Export Film action; owned by the commands object.
    qApp->installEventFilter(new ShortcutPriority({m_commands->action(QStringLiteral("Export Film"))}, m_commands));

    m_mainWindow = new MainWindow(m_model.get(), m_commands, m_options.desktop);
    m_mainWindow->installEventFilter(this);
    // The project opens only once the main window has first been shown.
    connect(m_mainWindow, &MainWindow::firstShown, this, &KinoloomApp::openStartupProject);
    // Within the screen it opens on, title bar and panels included.
    WindowPlacement::on(m_mainWindow->screen()->availableGeometry(), MainWindow::defaultSize,
                        m_mainWindow->minimumSizeHint())
        .show(*m_mainWindow);
}

void KinoloomApp::openStartupProject()
{
    StudioModel &model = *m_model;
    // The named project is used only while no project is open; otherwise the last one is restored.
    if (m_options.project && !model.root()) {
        model.openProject(*m_options.project);
        return;
    }
    model.restoreLastProject();
}

void KinoloomApp::openHandedProject(const QString &folder)
{
    raiseWindows();
    if (m_model)
        m_model->openProject(folder);
}

void KinoloomApp::quit()
{
    // A second Quit, or a Close arriving while quitting, starts no second shutdown.
    if (m_quitting)
        return;
    m_quitting = true;
    // The coroutine starts and runs on its own; its task is not awaited here.
    quitWhenFinished();
}

QCoro::Task<> KinoloomApp::quitWhenFinished()
{
    // The user sees the application go at once; what is left to do is not theirs to wait for.
    for (QWidget *window : {m_componentsWindow.data(), m_helpWindow.data(), m_settingsWindow.data(),
                            static_cast<QWidget *>(m_mainWindow.data())}) {
        if (window)
            window->hide();
    }
    if (m_model) {
        // The app may be deleted during the await; the guard keeps the rest from touching a freed
        // object.
        const QPointer<KinoloomApp> self(this);
        co_await m_model->finishWork();
        if (!self)
            co_return;
    }
    QCoreApplication::quit();
}

bool KinoloomApp::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the main window quits as the Quit command does.
    // The type first: the window's own destruction passes its last events through here, and a
    // comparison with the window's pointer then names an object that is no longer a MainWindow.
    if (event->type() == QEvent::Close && !m_quitting && watched == m_mainWindow) {
        event->ignore();
        quit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QWidget *KinoloomApp::makeWindow(const QString &name, const QString &title, QWidget *content, QSize size)
{
    // A parentless top-level window; the QPointer members track it and the destructor deletes it.
    auto *window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(name);
    window->setWindowTitle(title);
    // Closing the main window ends the application; these stay out of that decision.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Help, Settings, Cancel, Close Window and Quit answer here too.
    window->addActions(m_commands->everyWindowActions());
    // An invalid size, as given for the components window, lets the window fit its content
    // instead.
    if (size.isValid())
        window->resize(size);
    else
        window->adjustSize();
    return window;
}

QWidget *KinoloomApp::settingsWindow()
{
    if (!m_settingsWindow) {
        m_settingsContent = new PaneSlot(QStringLiteral("settings"));
        // Before start() there is no model, and the slot stays empty.
        if (m_model)
            m_settingsContent->setContent(new StudioSettings(m_model.get(), m_appearance));
        m_settingsWindow = makeWindow(QStringLiteral("settingsWindow"), QStringLiteral("Settings"), m_settingsContent,
                                      settingsSize);
    }
    return m_settingsWindow;
}

PaneSlot *KinoloomApp::settingsContent()
{
    settingsWindow();
    return m_settingsContent;
}

QWidget *KinoloomApp::helpWindow()
{
    if (!m_helpWindow) {
        auto *help = new HelpView;
        connect(help, &HelpView::openSettingsRequested, this, &KinoloomApp::showSettings);
        m_helpWindow = makeWindow(QStringLiteral("helpWindow"), QStringLiteral("Kinoloom Help"), help, helpSize);
        // The help view names the window after its topic.
        connect(help, &QWidget::windowTitleChanged, m_helpWindow, &QWidget::setWindowTitle);
        // Copies a title the help view set before the connection existed.
        if (!help->windowTitle().isEmpty())
            m_helpWindow->setWindowTitle(help->windowTitle());
    }
    return m_helpWindow;
}

QWidget *KinoloomApp::componentsWindow()
{
    if (!m_componentsWindow) {
        m_componentsWindow = makeWindow(QStringLiteral("componentsWindow"), QStringLiteral("Components"),
                                        new PrimitiveShowcase, {});
        // It shows the components as the platform draws them, whatever the user's appearance.
        m_componentsWindow->setPalette(m_appearance->platformPalette());
    }
    return m_componentsWindow;
}

void KinoloomApp::showSettings()
{
    QWidget *window = settingsWindow();
    // Over the window it was asked from, not where the window manager puts a new window.
    if (!window->isVisible() && m_mainWindow) {
        const QRect owner = m_mainWindow->frameGeometry();
        const QScreen *screen = m_mainWindow->screen();
        window->setGeometry(
            WindowPlacement::over(owner, window->size(), screen ? screen->availableGeometry() : owner).geometry);
    }
    showWindow(window);
}

void KinoloomApp::showAccountSettings()
{
    showSettings();
    // Null when the slot is empty or holds something else, and then no tab is switched.
    if (auto *settings = qobject_cast<StudioSettings *>(settingsContent()->content()))
        settings->showAccounts();
}

void KinoloomApp::showHelp()
{
    showWindow(helpWindow());
}

void KinoloomApp::showComponents()
{
    showWindow(componentsWindow());
}

void KinoloomApp::showWindow(QWidget *window)
{
    // A minimized window is restored first, since show() alone leaves it minimized.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void KinoloomApp::raiseWindows()
{
    // Hidden helper windows stay hidden; the main window is raised last so it ends on top.
    for (QWidget *window : {m_componentsWindow.data(), m_helpWindow.data(), m_settingsWindow.data()}) {
        if (window && window->isVisible())
            showWindow(window);
    }
    if (m_mainWindow)
        showWindow(m_mainWindow);
}

void KinoloomApp::closeActiveWindow()
{
    if (QWidget *window = QApplication::activeWindow())
        window->close();
}

void KinoloomApp::captureWindow(QWidget *window)
{
    if (!window)
        window = QApplication::activeWindow();
    // A snapshot records session state as well, so none is taken without a model.
    if (!window || !m_model)
        return;
    WindowSnapshot::capture(window, *m_model, m_appearance->appearance(), m_options.evidenceFolder);
}

void KinoloomApp::captureWindowAtSize(QSize size, QWidget *window)
{
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return;
    // Resize, activate the layout and flush pending layout requests, so the snapshot shows the new
    // size already laid out.
    window->resize(size);
    if (QLayout *layout = window->layout())
        layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    captureWindow(window);
}

} // namespace kinoloom
