// Fuzzing of the host's replies through the whole interactive path: the inputs are played as
// the host on the interactive link's TCP connection, into the windows of the reply path
// (tests/messages/ReplyPathFixture.h says how an input is read). After each input every message
// block must be back in its pool.

#include "tests/messages/ReplyPathFixture.h"

#include "fuzz/FuzzSupport.h"

namespace {

class ReplyPath : public ReplyPathFixture {
public:
    void TestBody() override {}
    QString SandboxFolder() const { return root(); }
    void SetUpFixture() { SetUp(); }

    void Run(const uint8_t* data, size_t size) {
        if (++m_runs % 512 == 0) {
            // The boxes of the link's notices are not kept for ever, nor the message area's
            // records, whose reading at each download's end would slow every run down.
            m_boxes.reset();
            m_boxes = std::make_unique<win::CMessageBoxResponder>();
            gLocalDB->ReinitMessageFiles(int16_t(kMarket));
        }
        if (!Play(QByteArrayView(data, qsizetype(size)))) fuzz::Fail("the link did not connect");
        if (!BlocksBack()) fuzz::Fail("message blocks not given back", BlocksStillOut());
    }

private:
    int m_runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    fuzz::SetUpOnce<ReplyPath>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce<ReplyPath>().Run(data, size);
    return 0;
}
