// The downloader against an HTTP server of the test's own on the loopback
// address: every download on its own worker thread, the statuses in order.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../framework/nx_frame.h"
#include "../downloader.h"

namespace {

// The /cut resource declares BIG_SIZE bytes in its header but sends only the first CUT_AFTER of
// them.
constexpr size_t BIG_SIZE = 70000;
constexpr size_t CUT_AFTER = 40000;

std::string pattern(size_t size) {
    std::string body(size, '\0');
    // Byte i is (7i + i/251) mod 256, so a slice taken at the wrong place does not match. For
    // example, i = 300 gives 2101 mod 256 = 53.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return body;
}

// One thread per connection; a bounded number of connections, each with
// read timeouts, and every thread joined when the server ends.
class LoopbackServer {
public:
    // The zeroed port asks the system for any free loopback port, and getsockname reads back which
    // one it chose. The accept loop starts only after port_ is known.
    LoopbackServer() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~LoopbackServer() {
        // The acceptor is joined first, so connections_ stops growing before its threads are
        // joined. The acceptor sees stop_ within one 50 ms select wait.
        stop_ = true;
        acceptor_.join();
        for (std::thread& connection : connections_) connection.join();
        closesocket(listener_);
        WSACleanup();
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void acceptLoop() {
        // While the acceptor runs, only it touches connections_. After 64 connections it accepts
        // no more.
        while (!stop_ && connections_.size() < 64) {
            fd_set ready;
            FD_ZERO(&ready);
            FD_SET(listener_, &ready);
            timeval wait = {0, 50000};
            // select returns 1 only when the listener is readable. A timeout or an error loops
            // back to check stop_ again.
            if (select(0, &ready, nullptr, nullptr, &wait) != 1) continue;
            SOCKET connection = accept(listener_, nullptr, nullptr);
            if (connection != INVALID_SOCKET) connections_.emplace_back([connection] { serve(connection); });
        }
    }

    // send may take fewer bytes than offered, so the loop resends the rest. On an error it gives
    // up without reporting.
    static void sendAll(SOCKET connection, const std::string& text) {
        for (size_t sent = 0; sent < text.size();) {
            int n = send(connection, text.data() + sent, static_cast<int>(text.size() - sent), 0);
            if (n <= 0) return;
            sent += n;
        }
    }

    static void serve(SOCKET connection) {
        DWORD timeout = 5000;
        // The 5 s receive timeout keeps a client that never finishes its request from holding this
        // thread. Reading stops at the end of the headers, at 8 KB, or when recv fails.
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 8192) {
            int n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, n);
        }
        // Only the request line is matched. The trailing space in each prefix keeps a path such as
        // /emptyX from matching /empty.
        std::string path = request.substr(0, request.find("\r\n"));
        auto header = [](const char* status, size_t length) {
            return std::string("HTTP/1.1 ") + status + "\r\nContent-Length: " + std::to_string(length) +
                   "\r\nConnection: close\r\n\r\n";
        };
        if (path.rfind("GET /empty ", 0) == 0) {
            sendAll(connection, header("200 OK", 0));
        } else if (path.rfind("GET /big ", 0) == 0) {
            sendAll(connection, header("200 OK", BIG_SIZE) + pattern(BIG_SIZE));
        } else if (path.rfind("GET /cut ", 0) == 0) {
            sendAll(connection, header("200 OK", BIG_SIZE) + pattern(BIG_SIZE).substr(0, CUT_AFTER));
        } else {
            // Any other path gets a 404 with a 9-byte body.
            sendAll(connection, header("404 Not Found", 9) + "not found");
        }
        // Shutting down the send side before closing lets the client see the end of the stream
        // right after the last byte sent.
        shutdown(connection, SD_SEND);
        closesocket(connection);
    }

    SOCKET listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

// What each thread's callbacks saw, by the id of the thread that made them.
struct Report {
    std::vector<uint32_t> statuses;
    std::vector<uint32_t> pieces;
    std::string data;
};
// Callbacks arrive on several worker threads at once, so every access to reports goes through this
// lock.
std::mutex reportsLock;
std::map<DWORD, Report> reports;

// Reports are keyed by the calling thread's id, so the test can tell which worker made each
// callback and whether any ran on the caller. Statuses other than data must carry null and 0.
void collect(uint32_t status, const void* data, uint32_t length) {
    std::lock_guard<std::mutex> hold(reportsLock);
    Report& report = reports[GetCurrentThreadId()];
    report.statuses.push_back(status);
    if (status == DOWNLOAD_DATA) {
        report.pieces.push_back(length);
        report.data.append(static_cast<const char*>(data), length);
    } else {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(length, 0u);
    }
}

// Binds any free loopback port and closes it again, so nothing of the test's own listens there
// when a download connects.
uint16_t closedPort() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    closesocket(probe);
    WSACleanup();
    return ntohs(address.sin_port);
}

enum class Expect { emptyDone, bigDone, failedOnly, failedAfterPieces };

struct Case {
    const char* name;
    std::string url;
    Expect expect;
};

void check(const Case& c, const Report& report) {
    SCOPED_TRACE(c.name);
    const uint32_t O = DOWNLOAD_OPENED, D = DOWNLOAD_DATA, F = DOWNLOAD_FAILED;
    switch (c.expect) {
        case Expect::emptyDone: EXPECT_EQ(report.statuses, (std::vector<uint32_t>{O, DOWNLOAD_DONE})); break;
        case Expect::failedOnly:
            EXPECT_EQ(report.statuses, std::vector<uint32_t>{F});
            EXPECT_TRUE(report.data.empty());
            break;
        case Expect::bigDone:
        case Expect::failedAfterPieces: {
            bool done = c.expect == Expect::bigDone;
            // A finished or cut download needs an opened status, at least one data status and a
            // final status, which makes at least 3.
            ASSERT_GE(report.statuses.size(), 3u);
            EXPECT_EQ(report.statuses.front(), O);
            EXPECT_EQ(report.statuses.back(), done ? DOWNLOAD_DONE : F);
            for (size_t i = 1; i + 1 < report.statuses.size(); ++i) EXPECT_EQ(report.statuses[i], D);
            for (uint32_t piece : report.pieces) {
                EXPECT_GE(piece, 1u);
                EXPECT_LE(piece, DOWNLOAD_PIECE_SIZE);
            }
            if (done)
                EXPECT_EQ(report.data, pattern(BIG_SIZE));
            else
                EXPECT_EQ(report.data, pattern(BIG_SIZE).substr(0, report.data.size()));
            // A cut download keeps only a prefix of the pattern, and that prefix can be no longer
            // than the 40000 bytes sent.
            EXPECT_LE(report.data.size(), done ? BIG_SIZE : CUT_AFTER);
            break;
        }
    }
}

// Ten downloads run at once, each from its own component object. start returns the handle of the
// worker thread.
TEST(Downloader, StatusesOfEachResourceAllAtOnceEachOnItsWorkerThread) {
    LoopbackServer server;
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort()) + "/big";
    // Each case twice, all downloading at the same time.
    std::vector<Case> cases;
    for (int round = 0; round < 2; ++round) {
        cases.push_back({"empty resource", server.url("/empty"), Expect::emptyDone});
        cases.push_back({"70000 bytes", server.url("/big"), Expect::bigDone});
        cases.push_back({"closed port", closed, Expect::failedOnly});
        cases.push_back({"cut after 40000 of 70000", server.url("/cut"), Expect::failedAfterPieces});
        cases.push_back({"404 page", server.url("/missing"), Expect::failedOnly});
    }
    reports.clear();
    std::vector<Downloader*> downloaders;
    std::vector<HANDLE> threads;
    for (const Case& c : cases) {
        auto* downloader = static_cast<Downloader*>(createComponent(COMPONENT_ID_DOWNLOADER));
        ASSERT_NE(downloader, nullptr);
        for (Downloader* other : downloaders) ASSERT_NE(other, downloader) << "one object per request";
        downloaders.push_back(downloader);
        HANDLE thread = downloader->start(c.url.c_str(), collect);
        ASSERT_NE(thread, nullptr);
        threads.push_back(thread);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each worker gets 30 s to finish, and it must exit with code 0.
        ASSERT_EQ(WaitForSingleObject(threads[i], 30000), WAIT_OBJECT_0) << cases[i].name;
        DWORD code = 1;
        GetExitCodeThread(threads[i], &code);
        EXPECT_EQ(code, 0u);
        // GetThreadId turns the handle into the id that collect used as the key.
        DWORD worker = GetThreadId(threads[i]);
        EXPECT_NE(worker, GetCurrentThreadId());
        check(cases[i], reports[worker]);
        CloseHandle(threads[i]);
        downloaders[i]->release();
    }
    EXPECT_EQ(reports.count(GetCurrentThreadId()), 0u) << "no callback on the caller's thread";
    // One entry per case means each download made its callbacks on a thread of its own.
    EXPECT_EQ(reports.size(), cases.size()) << "one worker thread per download";
}

// The expected pieces are 32768 + 32768 + 4464 = 70000, so every read but the last must fill a
// whole 32768-byte buffer.
TEST(Downloader, ABigResourceComesInTheReadsWholePieces) {
    LoopbackServer server;
    reports.clear();
    auto* downloader = static_cast<Downloader*>(createComponent(COMPONENT_ID_DOWNLOADER));
    const std::string url = server.url("/big");
    HANDLE thread = downloader->start(url.c_str(), collect);
    ASSERT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    const Report& report = reports[GetThreadId(thread)];
    CloseHandle(thread);
    downloader->release();
    // Reads fill the buffer until the body ends.
    EXPECT_EQ(report.pieces, (std::vector<uint32_t>{32768, 32768, 4464}));
}

}  // namespace
