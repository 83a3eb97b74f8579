// A stand-in for Excel in the window scenarios on a Mac, compiled by run-macos.sh and run from a
// bundle with Excel's identifier: it notes beside that bundle that it was started, then stays,
// without a Dock icon or a menu bar, until it is quit.
import AppKit

let record = Bundle.main.bundleURL.deletingLastPathComponent()
    .appendingPathComponent("excel-started")
try? "started\n".write(to: record, atomically: true, encoding: .utf8)
let application = NSApplication.shared
application.setActivationPolicy(.accessory)
application.run()
