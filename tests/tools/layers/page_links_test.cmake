# cmake -DCHECK=<CheckLayers.cmake> -DWORK_DIR=<scratch> -P page_links_test.cmake
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/layer_cases.cmake)

# Each case: the file that links, its text, and what the check says ("" when it passes).
set(case_names pass above missing_page spelled_out unknown_module)
set(pass_file features/boards/presentation/open_page.cpp)
set(pass_text [=[void open() { push(navigation::pageLink("Ordering", "RoomOrderPage"), {}); }]=])
set(pass_says "")
set(above_file features/orders/application/open_page.cpp)
set(above_text [=[void open() { push(navigation::pageLink("Ordering", "RoomOrderPage"), {}); }]=])
set(above_says "area ordering stands above orders")
set(missing_page_file features/boards/presentation/open_page.cpp)
set(missing_page_text [=[void open() { push(navigation::pageLink("Ordering", "RoomOrderCatalogPage"), {}); }]=])
set(missing_page_says "Orvanel.Ordering has no page RoomOrderCatalogPage.qml")
set(spelled_out_file features/boards/presentation/open_page.cpp)
set(spelled_out_text [=[void open() { push(QUrl(QStringLiteral("qrc:/qt/qml/Orvanel/Ordering/RoomOrderPage.qml")), {}); }]=])
set(spelled_out_says "a page address spelled out")
set(unknown_module_file features/boards/presentation/open_page.cpp)
set(unknown_module_text [=[void open() { push(navigation::pageLink("Nowhere", "RoomOrderPage"), {}); }]=])
set(unknown_module_says "no QML module Orvanel.Nowhere")

foreach(name IN LISTS case_names)
    set(tree ${WORK_DIR}/${name})
    file(REMOVE_RECURSE ${tree})
    file(WRITE ${tree}/features/ordering/presentation/CMakeLists.txt
         "qt_add_qml_module(ordering_presentation\n    URI Orvanel.Ordering\n    QML_FILES\n        RoomOrderPage.qml\n)\n")
    file(WRITE ${tree}/features/ordering/presentation/RoomOrderPage.qml "import QtQuick\nItem {}\n")
    file(WRITE ${tree}/${${name}_file} "${${name}_text}\n")
    check_layer_case(${name} "${${name}_file}: " "${${name}_says}")
endforeach()

report_layer_cases("The page links are checked.")
