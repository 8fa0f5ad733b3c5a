# Third-party dependencies, all from Debian packages (scripts/packages.txt).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network)
# Windows and painting (winport_ui, uiparts, uihelp) and the web view
# (winport_web); the network libraries link only Core and Network. The
# window library asks the desktop's file manager over D-Bus.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets Test DBus)
# Qt Quick draws the web views (their scene graph is chosen in winport_web).
find_package(Qt6 6.4 REQUIRED COMPONENTS Quick WebEngineWidgets)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET lzo2)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)

set(CMAKE_AUTOMOC OFF)
