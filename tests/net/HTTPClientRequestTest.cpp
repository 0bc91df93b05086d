#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/HTTPClient.h"
#include "net/ProtoUtils.h"
#include "tests/support/ScriptedServer.h"

namespace {

using net::THTTPClient;
using varelo::test::TScript;
using varelo::test::TScriptedServer;

const std::string kOkReply = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
const std::string kAgent = "User-Agent: Mozilla/4.0 (compatible; Trama)\r\n";

// One request against a scripted server that answers 200; gives the bytes the server received.
// `url` may contain "{port}" for the server's port.
std::string WithPort(std::string text, int port) {
  for (size_t at; (at = text.find("{port}")) != std::string::npos;) {
    text.replace(at, 6, std::to_string(port));
  }
  return text;
}

struct TRequestCase {
  const char* name;
  std::function<void(THTTPClient&, int port)> setup;
  std::string method;
  std::string url;       // "{port}" stands for the scripted server's port
  std::string expected;  // likewise
};

// Runs one request against a scripted server that answers 200 and compares the bytes the
// server received with the expected request.
void ExpectRequestBytes(const TRequestCase& c) {
  SCOPED_TRACE(c.name);
  TScriptedServer server(TScript().WaitFor("\r\n\r\n").Send(kOkReply));
  THTTPClient client;
  client.SetTimeout(5000);
  c.setup(client, server.Port());
  EXPECT_TRUE(client.HTTPMethod(c.method, WithPort(c.url, server.Port())))
      << client.Sock().LastErrorDesc();
  EXPECT_EQ(client.ResultCode(), 200);
  EXPECT_EQ(server.Received(), WithPort(c.expected, server.Port()));
}

TEST(HTTPClientRequest, HeaderBlocksMatchTheProtocolExamples) {
  auto none = [](THTTPClient&, int) {};
  auto noPort = [](THTTPClient& c, int) { c.SetAddPortNumberToHost(false); };
  const std::vector<TRequestCase> cases = {
      {"default GET", noPort, "GET", "http://127.0.0.1:{port}/a/b.zip",
       "GET /a/b.zip HTTP/1.0\r\nHost: 127.0.0.1\r\nKeep-Alive: 300\r\n"
       "Connection: keep-alive\r\n" +
           kAgent + "\r\n"},
      {"non-default port in Host", none, "GET", "http://127.0.0.1:{port}/x",
       "GET /x HTTP/1.0\r\nHost: 127.0.0.1:{port}\r\nKeep-Alive: 300\r\n"
       "Connection: keep-alive\r\n" +
           kAgent + "\r\n"},
      {"open-ended range",
       [](THTTPClient& c, int) {
         c.SetAddPortNumberToHost(false);
         c.SetRangeStart(1000);
       },
       "GET", "http://127.0.0.1:{port}/a/b.zip",
       "GET /a/b.zip HTTP/1.0\r\nHost: 127.0.0.1\r\nKeep-Alive: 300\r\n"
       "Connection: keep-alive\r\nRange: bytes=1000-\r\n" +
           kAgent + "\r\n"},
      {"closed range",
       [](THTTPClient& c, int) {
         c.SetAddPortNumberToHost(false);
         c.SetRangeEnd(1024);
       },
       "GET", "http://127.0.0.1:{port}/a/b.zip",
       "GET /a/b.zip HTTP/1.0\r\nHost: 127.0.0.1\r\nKeep-Alive: 300\r\n"
       "Connection: keep-alive\r\nRange: bytes=0-1024\r\n" +
           kAgent + "\r\n"},
      {"proxied GET in absolute form",
       [](THTTPClient& c, int port) {
         c.SetProxyHost("127.0.0.1");
         c.SetProxyPort(std::to_string(port));
       },
       "GET", "http://h/x",
       "GET http://h:80/x HTTP/1.0\r\nHost: h\r\nKeep-Alive: 300\r\n"
       "Proxy-Connection: keep-alive\r\n" +
           kAgent + "\r\n"},
      {"proxied GET with proxy credentials",
       [](THTTPClient& c, int port) {
         c.SetProxyHost("127.0.0.1");
         c.SetProxyPort(std::to_string(port));
         c.SetProxyUser("pu");
         c.SetProxyPass("pp");
         c.SetKeepAlive(false);
       },
       "GET", "http://h:8080/x?y=1",
       "GET http://h:8080/x?y=1 HTTP/1.0\r\nHost: h:8080\r\n"
       "Proxy-Authorization: Basic " +
           net::Base64Encode("pu:pp") + "\r\nProxy-Connection: close\r\n" + kAgent + "\r\n"},
      {"credentials from the URL are percent-decoded", noPort, "GET",
       "http://us%20er:p%41ss@127.0.0.1:{port}/x",
       "GET /x HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic " +
           net::Base64Encode("us er:pAss") + "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n" +
           kAgent + "\r\n"},
      {"client credentials when the URL has none",
       [](THTTPClient& c, int) {
         c.SetAddPortNumberToHost(false);
         c.SetUserName("u");
         c.SetPassword("p");
         c.SetUserAgent("");
       },
       "GET", "http://127.0.0.1:{port}/x",
       "GET /x HTTP/1.0\r\nHost: 127.0.0.1\r\nAuthorization: Basic " + net::Base64Encode("u:p") +
           "\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n\r\n"},
      {"cookies and the caller's own lines",
       [](THTTPClient& c, int) {
         c.SetAddPortNumberToHost(false);
         c.Cookies() = {"a=1", "b=2"};
         c.Headers() = {"X-One: 1", "X-Two: 2"};
       },
       "GET", "http://127.0.0.1:{port}/x",
       "GET /x HTTP/1.0\r\nHost: 127.0.0.1\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n"
       "Cookie: a=1; b=2\r\n" +
           kAgent + "X-One: 1\r\nX-Two: 2\r\n\r\n"},
      {"a target of /* becomes * and the method is upper-cased", noPort, "options",
       "http://127.0.0.1:{port}/*",
       "OPTIONS * HTTP/1.0\r\nHost: 127.0.0.1\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n" +
           kAgent + "\r\n"},
  };
  for (const auto& c : cases)
    ExpectRequestBytes(c);
}

TEST(HTTPClientRequest, Version09SendsTheRequestLineAloneAndReadsNoStatus) {
  TScriptedServer server(TScript().WaitFor("\r\n").Pause(50).Send("hello\r\nworld"));
  THTTPClient client;
  client.SetProtocol("0.9");
  EXPECT_TRUE(client.HTTPMethod("GET", "http://127.0.0.1:" + std::to_string(server.Port()) + "/x"));
  EXPECT_EQ(client.ResultCode(), 0);
  EXPECT_EQ(client.Document().Data(), "hello\r\nworld");
  EXPECT_EQ(server.Received(), "GET /x\r\n");
}

TEST(HTTPClientRequest, SmallBodyGoesWithTheHeaderBlockInOneSend) {
  TScriptedServer server(TScript().WaitFor("body!").Send(kOkReply));
  THTTPClient client;
  client.SetAddPortNumberToHost(false);
  client.SetUserAgent("");
  client.SetMimeType("text/plain");
  client.Document().SetData("body!");
  ASSERT_TRUE(
      client.HTTPMethod("POST", "http://127.0.0.1:" + std::to_string(server.Port()) + "/p"));
  const std::string header =
      "POST /p HTTP/1.0\r\nHost: 127.0.0.1\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n"
      "Content-Type: text/plain\r\nContent-Length: 5\r\n\r\n";
  EXPECT_EQ(server.Received(), header + "body!");
  EXPECT_EQ(client.UploadSize(), static_cast<int64_t>(header.size() + 5));
  EXPECT_EQ(client.Document().Data(), "ok");
}

TEST(HTTPClientRequest, LargeBodyIsStreamedAndTheCallersStreamIsKept) {
  std::string body(200000, 'x');
  for (size_t i = 0; i < body.size(); ++i)
    body[i] = static_cast<char>('a' + i % 26);
  TScriptedServer server(TScript().WaitFor("\r\n\r\n").Pause(20).Send(kOkReply));
  net::TMemoryStream input;
  input.SetData(body);
  THTTPClient client;
  client.SetInputStream(&input);
  ASSERT_TRUE(client.HTTPMethod("PUT", "http://127.0.0.1:" + std::to_string(server.Port()) + "/p"));
  std::string received = server.Received();
  ASSERT_NE(received.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), body);
  EXPECT_EQ(client.UploadSize(), static_cast<int64_t>(body.size()));
  // The upload source belongs to the caller: answering the request must not empty it.
  EXPECT_EQ(input.Data(), body);
  EXPECT_EQ(client.Document().Data(), "ok");
}

TEST(HTTPClientRequest, ExpectContinueWaitsForTheInterimResponse) {
  TScriptedServer server(TScript()
                             .WaitFor("\r\n\r\n")
                             .Send("HTTP/1.1 100 Continue\r\n\r\n")
                             .WaitFor("data")
                             .Send("HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n"));
  THTTPClient client;
  client.SetProtocol("1.1");
  client.SetStatus100(true);
  client.Document().SetData("data");
  ASSERT_TRUE(
      client.HTTPMethod("POST", "http://127.0.0.1:" + std::to_string(server.Port()) + "/p"));
  EXPECT_EQ(client.ResultCode(), 201);
  client.Sock().CloseSocket();
  std::string received = server.Received();
  EXPECT_NE(received.find("Content-Length: 4\r\nExpect: 100-continue\r\n\r\ndata"),
            std::string::npos);
}

TEST(HTTPClientRequest, ExpectAnsweredAtOnceKeepsTheBodyAndTheResponseHeaders) {
  TScriptedServer server(TScript()
                             .WaitFor("\r\n\r\n")
                             .Send("HTTP/1.1 417 Expectation Failed\r\nX-Why: no\r\n"
                                   "Connection: close\r\nContent-Length: 3\r\n\r\nbad"));
  THTTPClient client;
  client.SetProtocol("1.1");
  client.SetStatus100(true);
  client.Document().SetData("data");
  ASSERT_TRUE(
      client.HTTPMethod("POST", "http://127.0.0.1:" + std::to_string(server.Port()) + "/p"));
  EXPECT_EQ(client.ResultCode(), 417);
  EXPECT_EQ(client.Document().Data(), "bad");
  EXPECT_NE(std::find(client.Headers().begin(), client.Headers().end(), "X-Why: no"),
            client.Headers().end());
  EXPECT_EQ(server.Received().find("data"), std::string::npos);
}

}  // namespace
