# The tables board: its derived values for a busy floor, and how soon a change made on one
# device shows in another device's board.
if(ORVANEL_WITH_UI)
    add_executable(boards_bench ${CMAKE_CURRENT_LIST_DIR}/boards_bench.cpp)
    target_include_directories(boards_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(boards_bench PRIVATE boards_presentation boards_rules orders_application docdb_sqlite
        core_time benchmark::benchmark Qt6::Core Qt6::Test)
endif()
