/*
 * Checks uploads over HTTPS against a Receiver that serves a certificate created by openssl for
 * 127.0.0.1. The client's trust store is chosen through SSL_CERT_FILE while the test runs. With
 * the matching certificate the field arrives. With a different one the upload fails with
 * INET_E_SECURITY_PROBLEM and the receiver records nothing.
 */
#include <gtest/gtest.h>

#include "platform/com/Unicode.h"
#include "platform/net/NetResult.h"
#include "tests/support/TestSupport.h"
#include "upload/UploadCallback.h"
#include "upload/Uploader.h"
#include "upload/testing/Receiver.h"

namespace {

// Callback that counts successful sends and keeps the last error code.
class Result final : public upload::UploadCallback {
 public:
  int sent = 0;
  com::HRESULT code = 0;
  void OnProgress(std::uint64_t, std::uint64_t, std::u16string_view, upload::ItemHolder*) override {
  }
  void OnPackageSent(std::int32_t, std::u16string_view, std::u16string_view) override { ++sent; }
  void OnError(std::int32_t, std::u16string_view, std::u16string_view, com::HRESULT c) override {
    code = c;
  }
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  // setenv changes the whole process's environment, with overwrite set to 1.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name passed in must outlive the object; the string literals
  // used here do.
  const char* name_;
};

class HttpsUploadTest : public testing::Test {
 protected:
  void SetUp() override {
    // Certificates for 127.0.0.1 made for this test only.
    MakeCertificate("key.pem", "cert.pem");
    MakeCertificate("other-key.pem", "other.pem");
    upload::testing::ReceiverOptions options;
    options.dir = folder_ / "received";
    options.tlsCertificate = folder_ / "cert.pem";
    options.tlsKey = folder_ / "key.pem";
    receiver_ = std::make_unique<upload::testing::Receiver>(options);
    receiver_->Start();
  }

  void MakeCertificate(const std::string& key, const std::string& certificate) {
    // Starts at -1 so the check fails unless the command reports exit status 0.
    int status = -1;
    testsupport::RunCommand(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
            (folder_ / key).string() + " -out " + (folder_ / certificate).string() + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0);
  }

  // Sends one field with a new uploader. Any exception is swallowed, so the tests judge the result
  // only through result_ and the receiver.
  void Post() {
    auto uploader = upload::Uploader::CreateUploader();
    uploader->SetCallback(&result_);
    uploader->AddStringValue(u"secret", u"over TLS", nullptr);
    // Upload throws on failure, but the outcome is already recorded in result_ by then.
    try {
      uploader->Upload(com::Utf8ToUtf16(receiver_->BaseUrl() + "/up"));
    } catch (...) {
    }
  }

  testsupport::TempFolder folder_;
  testsupport::ScopedTmpDir tmp_{folder_.Path()};
  std::unique_ptr<upload::testing::Receiver> receiver_;
  Result result_;
};

TEST_F(HttpsUploadTest, TrustedCertificateCarriesTheUpload) {
  ASSERT_TRUE(receiver_->BaseUrl().starts_with("https://"));
  // Trust only the receiver's own certificate during this test.
  ScopedEnv trust("SSL_CERT_FILE", (folder_ / "cert.pem").string());
  Post();
  EXPECT_EQ(result_.sent, 1);
  EXPECT_EQ(result_.code, 0);
  const auto requests = receiver_->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].parts.at(0).value, "over TLS");
}

TEST_F(HttpsUploadTest, UntrustedCertificateIsASecurityProblem) {
  // A trust store that knows another certificate only.
  ScopedEnv trust("SSL_CERT_FILE", (folder_ / "other.pem").string());
  // The trust store in use holds only other.pem, not the receiver's certificate.
  Post();
  EXPECT_EQ(result_.sent, 0);
  // The certificate check fails before any request reaches the receiver.
  EXPECT_EQ(result_.code, net::INET_E_SECURITY_PROBLEM);
  EXPECT_TRUE(receiver_->Requests().empty());
}

}  // namespace
