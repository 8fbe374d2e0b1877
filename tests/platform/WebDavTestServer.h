// A real WebDAV server for tests: Apache httpd with mod_dav and mod_dav_fs, started in the foreground
// on a free 127.0.0.1 port with a configuration, a self-signed certificate (made with the openssl
// command) and a password file written into a fresh folder, and stopped when the object goes. When the
// test runs as root the server runs as the unprivileged user "nobody".
//
//     WebDavTestServer dav;                 // user "alex", password from Password()
//     ASSERT_TRUE(dav.Started()) << dav.Problem();
//     options.baseUrl = dav.Url("/zodirid/"); options.caFile = dav.CertificateFile();
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace testing_support {

// Owns one httpd process together with the folder that holds its configuration, certificate, key,
// password file, logs and documents. Construction does all the work: the folder is made, Start
// writes the files, forks and execs the server, then waits until the port accepts a connection. No
// step throws; the first failure is kept as text, so a test has to look at Started() before it
// uses Url() or CertificateFile(). The child is signalled and reaped before the folder is removed.
class WebDavTestServer {
public:
    explicit WebDavTestServer(std::string user = "alex") : user(std::move(user)) {
        std::random_device rd;
        // Only digits follow the prefix, so the password passes unchanged through the single
        // quotes of the shell command that hashes it in Start.
        password = "pw-" + std::to_string(rd()) + std::to_string(rd());
        char templ[] = "/tmp/zodirid-dav-XXXXXX";
        // mkdtemp replaces the X characters in templ with the name it made. On failure dir stays
        // empty, which tells the destructor that there is nothing to remove.
        if (::mkdtemp(templ)) {
            dir = templ;
            Start();
        } else {
            Fail("no temporary folder");
        }
    }
    ~WebDavTestServer() {
        // The server goes first, as it still writes its log and lock files in the folder. The
        // error code overload keeps a failed removal from throwing out of a destructor.
        Stop();
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    // A copy would signal the same process and remove the same folder a second time.
    WebDavTestServer(const WebDavTestServer&) = delete;
    WebDavTestServer& operator=(const WebDavTestServer&) = delete;

    // Both halves matter: a server that runs but never opened its port has a pid and a problem,
    // and one that was stopped has neither.
    bool Started() const { return pid > 0 && problem.empty(); }
    const std::string& Problem() const { return problem; }
    std::string Url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
    const std::string& User() const { return user; }
    const std::string& Password() const { return password; }
    std::string CertificateFile() const { return dir + "/cert.pem"; }
    // The server's files: what a path under Url("/") is on disk.
    std::string DocumentRoot() const { return dir + "/www"; }
    int Port() const { return port; }

    void Stop() {
        // Makes a second call harmless, and keeps -1 away from kill, where it would mean every
        // process the test may signal.
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        // Waiting reaps the child, so no zombie is left and the server has ended when Stop
        // returns.
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
    }

private:
    void Fail(std::string why) {
        // The first reason is kept, since later failures tend to follow from it.
        if (problem.empty()) problem = std::move(why);
    }

    // Binds to port 0, which lets the kernel pick an unused port, and reads the choice back with
    // getsockname. The socket is closed again so that the server can bind the port itself.
    static int FreePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        const int p = ntohs(addr.sin_port);
        ::close(s);
        return p;
    }

    // A completed TCP connect is enough to show that the server listens; no TLS handshake or
    // request is made.
    bool Accepting() const {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(s);
        return ok;
    }

    // Returns the command's standard output without trailing line ends; the exit status is not
    // passed on, so callers judge success by the output or by the file the command should have
    // made. Without the trimming, the password hash would carry its line end into the password
    // file.
    static std::string Run(const std::string& command) {
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        return out;
    }

    void Start() {
        const std::string modules = "/usr/lib/apache2/modules";
        if (!std::filesystem::exists("/usr/sbin/apache2") || !std::filesystem::exists(modules + "/mod_dav_fs.so"))
            return Fail("apache2 with mod_dav_fs is not installed (scripts/install-deps.sh)");
        std::filesystem::create_directories(dir + "/www");
        std::filesystem::create_directories(dir + "/run");
        const std::string quiet = " >/dev/null 2>&1";
        Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
            "subjectAltName=IP:127.0.0.1 -keyout '" + dir + "/key.pem' -out '" + dir + "/cert.pem'" + quiet);
        if (!std::filesystem::exists(dir + "/cert.pem")) return Fail("openssl could not make a certificate");
        const std::string hash = Run("openssl passwd -apr1 '" + password + "'");
        if (hash.empty()) return Fail("openssl could not hash the password");
        // The temporary stream is destroyed at the end of this statement, which writes the line
        // out before the server can read it.
        std::ofstream(dir + "/htpasswd") << user << ":" << hash << "\n";
        port = FreePort();
        std::ofstream conf(dir + "/httpd.conf");
        // Each name gives one line: "dav" becomes "LoadModule dav_module
        // /usr/lib/apache2/modules/mod_dav.so". dav stands before dav_fs, which builds on it.
        for (const char* m : {"mpm_prefork", "authz_core", "authn_core", "authn_file", "auth_basic", "authz_user",
                              "dav", "dav_fs", "ssl", "socache_shmcb"})
            conf << "LoadModule " << m << "_module " << modules << "/mod_" << m << ".so\n";
        conf << "ServerName 127.0.0.1\n"
             << "ServerRoot " << dir << "\n"
             << "Listen 127.0.0.1:" << port << "\n"
             << "PidFile " << dir << "/run/httpd.pid\n"
             << "DefaultRuntimeDir " << dir << "/run\n"
             << "Mutex file:" << dir << "/run default\n"
             << "ErrorLog " << dir << "/error.log\n"
             << "LogLevel warn\n"
             << "StartServers 1\nMinSpareServers 1\nMaxSpareServers 2\nMaxRequestWorkers 4\n"
             << "DavLockDB " << dir << "/run/davlock\n"
             << "SSLEngine on\nSSLCertificateFile " << dir << "/cert.pem\nSSLCertificateKeyFile " << dir
             << "/key.pem\n"
             << "DocumentRoot " << dir << "/www\n"
             << "<Directory " << dir << "/www>\n  Dav On\n  AuthType Basic\n  AuthName zodirid\n  AuthUserFile "
             << dir << "/htpasswd\n  Require valid-user\n</Directory>\n";
        // Closed before the fork, so the child finds the whole configuration on disk and inherits
        // no unwritten buffer.
        conf.close();
        const bool root = ::geteuid() == 0;
        // mkdtemp gives the folder to its creator alone, so the unprivileged server could not even
        // enter it. This comes after the last file is written, so that everything changes hands.
        if (root) Run("chown -R 65534:65534 '" + dir + "'");
        pid = ::fork();
        if (pid < 0) return Fail("fork failed");
        if (pid == 0) {
            ::setpgid(0, 0);
            if (root) {
                ::setgroups(0, nullptr);
                // The group goes before the user, because after setuid the process may no longer
                // change its groups. The death signal is set after both, as Linux clears it when
                // the effective ids change.
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(126);
            }
            // The server ends with the test process, however that ends, and holds none of its files
            // (a lock that a script running the tests holds would stay held as long as the server).
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Covers a parent that died between fork and prctl: no signal would come for a death
            // that has already happened.
            if (::getppid() == 1) ::_exit(125);  // the test is already gone
            // Standard input and output go to the null device, while standard error stays that of
            // the test.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            for (int fd = 3; fd < 1024; ++fd) ::close(fd);
            ::execl("/usr/sbin/apache2", "apache2", "-f", (dir + "/httpd.conf").c_str(), "-DFOREGROUND", (char*)nullptr);
            ::_exit(127);
        }
        // The server needs a moment to start: wait for its port (up to ten seconds).
        for (int i = 0; i < 500; ++i) {
            if (Accepting()) return;
            int status = 0;
            // WNOHANG only asks whether the child has ended. If so it is reaped by this call, and
            // pid is reset so that Stop doesn't signal a number the system may give to another
            // process.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                std::ifstream log(dir + "/error.log");
                std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
                return Fail("apache2 stopped at start: " + text);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // pid is kept here, so the destructor still stops a server that is running without
        // answering.
        Fail("apache2 did not open its port");
    }

    std::string user, password, dir, problem;
    int port = 0;
    pid_t pid = -1;
};

}  // namespace testing_support
