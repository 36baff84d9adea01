// Fuzzing of the broadcast through the whole path: the inputs are played as datagrams to the
// broadcast link's port on loopback, into the windows of the broadcast path
// (tests/app/BroadcastPathFixture.h says how an input is read). After each input every message
// block must be back in its pool.

#include "tests/app/BroadcastPathFixture.h"

#include "fuzz/FuzzSupport.h"

namespace {

class BroadcastPath : public BroadcastPathFixture {
public:
    void TestBody() override {}
    QString SandboxFolder() const { return root(); }
    void SetUpFixture() { SetUp(); }

    void Run(const uint8_t* data, size_t size) {
        if (++m_runs % 512 == 0) {
            m_boxes.reset();
            m_boxes = std::make_unique<win::CMessageBoxResponder>();
        }
        Play(QByteArrayView(data, qsizetype(size)));
        if (!BlocksBack()) fuzz::Fail("message blocks not given back", BlocksStillOut());
    }

private:
    int m_runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    fuzz::SetUpOnce<BroadcastPath>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce<BroadcastPath>().Run(data, size);
    return 0;
}
