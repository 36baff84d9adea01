// Fuzzing of the report packets the host downloads, through the report generators: an input is
// a list of chunks (tests/comm/FeedSupport.h), each one packet with its header in local order as
// the report window hands it on; the first chunk's kind chooses the generator (even: the currency
// derivatives market's, odd: the capital market's). A new generator takes the packets in order,
// writing its report and data files into the sandbox's drives; no printer is set up, and a
// question whether to print is answered No.

#include "tests/reports/ReportTestSupport.h"

#include "fuzz/FuzzSupport.h"
#include "platform/win/MessageBox.h"
#include "reports/CmReportGenerator.h"
#include "reports/DerivReportGenerator.h"
#include "tests/comm/FeedSupport.h"

#include <memory>

namespace {

class ReportPackets : public ReportSandbox {
public:
    void TestBody() override {}
    QString SandboxFolder() const { return root(); }
    void SetUpFixture() {
        SetUp();
        CPrinterDC::SetDeviceMaker([] { return std::unique_ptr<CPrinterDevice>(); });
        m_boxes = std::make_unique<win::CMessageBoxResponder>();
    }

    void Run(const uint8_t* data, size_t size) {
        if (++m_runs % 512 == 0) {
            m_boxes.reset();
            m_boxes = std::make_unique<win::CMessageBoxResponder>();
        }
        const std::vector<feed::Chunk> chunks = feed::Chunks(QByteArrayView(data, qsizetype(size)));
        if (chunks.empty()) return;
        PrintOptionAnswerer no(false);
        const bool capitalMarket = (chunks[0].kind & 1) != 0;
        std::unique_ptr<CReportGenerator> generator;
        if (capitalMarket)
            generator = std::make_unique<CCmReportGenerator>();
        else
            generator = std::make_unique<CDerivReportGenerator>();
        for (const feed::Chunk& chunk : chunks)
            generator->DispatchReportPacket(chunk.bytes, capitalMarket ? 0 : 1);
    }

private:
    std::unique_ptr<win::CMessageBoxResponder> m_boxes;
    int m_runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartApplication(argc, argv);
    fuzz::SetUpOnce<ReportPackets>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpOnce<ReportPackets>().Run(data, size);
    return 0;
}
