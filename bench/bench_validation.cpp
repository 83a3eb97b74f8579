// Validation of large manifests full of URLs, in milliseconds per MiB, to show that its cost
// grows linearly with the size. Usage: bench_validation

#include "Stats.h"
#include "manifest/ManifestDigest.h"
#include "manifest/ManifestValidation.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray manifestOf(qsizetype size)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OfficeApp>\n"
                      "  <Id>5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815</Id>\n"
                      "  <Version>1.0.0.159</Version>\n"
                      "  <Hosts><Host Name=\"Workbook\"/></Hosts>\n";
    for (int i = 0; text.size() < size - 64; ++i)
        text += "  <Page DefaultValue=\"https://brimo.example/addin/page-" + QByteArray::number(i) +
                ".html\"/>\n";
    return text + "</OfficeApp>\n";
}

} // namespace

int main()
{
    const ManifestExpectation base{QStringLiteral("5e2a7c41-0b93-4d68-a1f7-92c4e0d3b815"),
                                   QStringLiteral("1.0.0.159"),
                                   QStringLiteral("brimo.example"),
                                   {}};
    double first = 0;
    for (const auto &[label, size, runs] :
         {std::tuple{"64 KiB", 64 << 10, 40}, std::tuple{"1 MiB", 1 << 20, 10},
          std::tuple{"10 MiB", 10 << 20, 3}}) {
        const QByteArray manifest = manifestOf(size);
        ManifestExpectation expected = base;
        expected.sha256 = manifestDigest(manifest);
        std::vector<double> perMiB;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (checkManifest(manifest, expected) != ManifestCheck::Accepted)
                std::exit(2);
            perMiB.push_back(secondsSince(start) * 1000 / (double(manifest.size()) / (1 << 20)));
        }
        const double figure = median(perMiB);
        if (first == 0)
            first = figure;
        std::printf("%-34s %7.1f ms/MiB %14s %7.2f   linear: ~1\n",
                    (std::string("validation, ") + label).c_str(), figure, "(vs 64 KiB)",
                    figure / first);
    }
}
