// What scripts/check-macos-start.sh sees of a started application, on a Mac: each running
// application with the bundle identifier, as "process PID BUNDLE" (the bundle's physical path,
// which is where macOS runs it from: a quarantined download may run from a translocated copy),
// then each of their windows on screen, as "window PID LAYER WIDTHxHEIGHT". A window's owner,
// layer and bounds need no permission; its title would need Screen Recording, and is not read.
// Waits up to SECONDS for an application with a window on screen, then prints what it sees.
// Compiled, never run as a script (swift FILE's JIT has failed to find AppKit's classes):
//   xcrun swiftc -O -o macos-app-windows scripts/macos-app-windows.swift
// Usage: macos-app-windows IDENTIFIER SECONDS
import AppKit
import CoreGraphics

let arguments = CommandLine.arguments
guard arguments.count == 3, let seconds = Double(arguments[2]) else {
    FileHandle.standardError.write(Data("usage: macos-app-windows IDENTIFIER SECONDS\n".utf8))
    exit(2)
}
let identifier = arguments[1]

func physicalPath(_ url: URL) -> String {
    guard let resolved = realpath(url.path, nil) else { return url.path }
    defer { free(resolved) }
    return String(cString: resolved)
}

func look() -> (processes: [String], windows: [String]) {
    let applications = NSRunningApplication.runningApplications(withBundleIdentifier: identifier)
        .filter { !$0.isTerminated }
    let pids = Set(applications.map { $0.processIdentifier })
    let processes = applications.map { application in
        "process \(application.processIdentifier) "
            + (application.bundleURL.map(physicalPath) ?? "?")
    }
    let listed = CGWindowListCopyWindowInfo([.optionOnScreenOnly, .excludeDesktopElements],
                                            kCGNullWindowID) as? [[String: Any]] ?? []
    var windows: [String] = []
    for window in listed {
        guard let owner = window[kCGWindowOwnerPID as String] as? pid_t, pids.contains(owner),
              let layer = window[kCGWindowLayer as String] as? Int,
              let bounds = window[kCGWindowBounds as String] as? NSDictionary,
              let rect = CGRect(dictionaryRepresentation: bounds as CFDictionary)
        else { continue }
        windows.append("window \(owner) \(layer) \(Int(rect.width))x\(Int(rect.height))")
    }
    return (processes, windows)
}

let deadline = Date().addingTimeInterval(seconds)
var seen = look()
while seen.windows.isEmpty && Date() < deadline {
    // The run loop, not a plain sleep: AppKit learns of launched applications through it.
    RunLoop.current.run(until: Date().addingTimeInterval(0.5))
    seen = look()
}
for line in seen.processes + seen.windows {
    print(line)
}
