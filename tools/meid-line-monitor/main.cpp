// meid-line-monitor: a web page of the whole line, read from the production database on
// every request. See meid-line-monitor --help.
#include "line_page.h"
#include "monitor_database.h"
#include "monitor_options.h"
#include "request_host.h"
#include "simulator_signals.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

namespace {

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The password of the login: the first line of the password file, or MEID_DB_PASSWORD.
bool ReadPassword(const MonitorOptions& options, std::string& password)
{
    if (options.passwordFile.empty()) {
        if (const char* value = std::getenv("MEID_DB_PASSWORD")) password = value;
        return true;
    }
    std::ifstream in(options.passwordFile);
    if (!in) {
        std::fprintf(stderr,
                     "meid-line-monitor: cannot read the password file %s (check the path and that this user may "
                     "read it)\n",
                     options.passwordFile.c_str());
        return false;
    }
    password.reserve(1024); // read without a copy left behind by the string's growth
    std::getline(in, password);
    if (!password.empty() && password.back() == '\r') password.pop_back(); // a file with Windows line ends
    return true;
}

QHttpServerResponse PageResponse(int refreshSeconds, WeekCache& week)
{
    const std::tm now = LocalNow();
    const LineView view = ReadLineView(MonitorDialect(), now, RunMonitorQuery, week, kWeekSeconds);
    const std::string page = view.products.empty() && !view.error.empty()
                                 ? ErrorPage("The database cannot be read now: " + view.error, now, refreshSeconds)
                                 : LinePage(view, refreshSeconds);
    QHttpServerResponse response("text/html; charset=utf-8", QByteArray::fromStdString(page));
    // The page is the server's own text and SVG: no script, nothing from elsewhere.
    response.setHeader("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Cache-Control", "no-store");
    return response;
}

// Whether the request names this server in its one Host header (request_host.h), or names
// none: a browser always sends one, a plain HTTP/1.0 client such as a script may not.
bool Answered(const QHttpServerRequest& request, const std::string& listenHost, int port)
{
    int hosts = 0;
    std::string host;
    for (const auto& [name, value] : request.headers())
        if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            ++hosts;
            host = value.trimmed().toStdString();
        }
    return hosts == 0 || (hosts == 1 && HostAnswered(listenHost, port, host));
}

QHttpServerResponse MisdirectedResponse(const std::string& listenHost, int port)
{
    const std::string why = "This monitor answers only requests for http://" + HostAndPort(listenHost, port) +
                            "/ or http://localhost:" + std::to_string(port) + "/ (the request names another server).\n";
    return QHttpServerResponse("text/plain; charset=utf-8", QByteArray::fromStdString(why),
                               QHttpServerResponse::StatusCode::MisdirectedRequest);
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const auto options = ParseMonitorOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "meid-line-monitor: %s (meid-line-monitor --help)\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(MonitorHelp().c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::fputs(MonitorVersion().c_str(), stdout);
        return 0;
    }
    const QHostAddress address = options->host == "localhost" ? QHostAddress(QHostAddress::LocalHost)
                                                              : QHostAddress(QString::fromStdString(options->host));
    if (address.isNull()) {
        std::fprintf(stderr, "meid-line-monitor: --listen takes a numeric address, not %s (meid-line-monitor --help)\n",
                     options->host.c_str());
        return 2;
    }
    MonitorLogin login{options->server, options->database, options->user, {}};
    if (!ReadPassword(*options, login.password)) return 1;

    const sigset_t stop = BlockStopSignals();
    QCoreApplication app(argc, argv);
    // Qt took the locale of the environment; the ODBC drivers write numbers in its form
    // (psqlODBC a decimal comma under de_DE), which the page's figures read with a point.
    std::setlocale(LC_NUMERIC, "C");
    const std::string refused = ConnectMonitor(login);
    // The library keeps the login to open a lost connection again, in memory of its own.
    std::fill(login.password.begin(), login.password.end(), '\0');
    login.password.clear();
    if (!refused.empty()) {
        std::fprintf(stderr, "meid-line-monitor: %s\n", refused.c_str());
        return 1;
    }
    QHttpServer server;
    const int refresh = options->refreshSeconds;
    WeekCache week;
    int port = options->port; // the one listened on, once known
    server.route("/", QHttpServerRequest::Method::Get, [&](const QHttpServerRequest& request) {
        if (!Answered(request, options->host, port)) return MisdirectedResponse(options->host, port);
        return PageResponse(refresh, week);
    });
    auto* tcp = new QTcpServer(&app);
    if (!tcp->listen(address, static_cast<quint16>(options->port))) {
        std::fprintf(stderr,
                     "meid-line-monitor: cannot listen on %s port %d: %s (another program may use it: give "
                     "another --listen)\n",
                     options->host.c_str(), options->port, tcp->errorString().toStdString().c_str());
        return 1;
    }
    server.bind(tcp);
    port = tcp->serverPort();
    if (!IsLoopback(options->host))
        std::fprintf(stderr,
                     "meid-line-monitor: serving every host that reaches %s: the page shows the line's "
                     "figures to anyone on that network\n",
                     options->host.c_str());
    std::printf("meid-line-monitor: serving http://%s/ from %s\n", HostAndPort(options->host, port).c_str(),
                options->server.c_str());
    std::fflush(stdout);

    std::thread waiter([&stop, &app] {
        int signal = 0;
        sigwait(&stop, &signal);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = app.exec();
    pthread_kill(waiter.native_handle(), SIGTERM); // a quit without a signal still ends the waiter
    waiter.join();
    DisconnectMonitor();
    return status;
}
