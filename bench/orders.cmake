# Order store figures: a change of one session and the creation of a numbered session.
add_executable(orders_bench ${CMAKE_CURRENT_LIST_DIR}/orders_bench.cpp)
target_include_directories(orders_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
target_link_libraries(orders_bench PRIVATE orders_data docdb_sqlite core_time benchmark::benchmark Qt6::Core PkgConfig::SQLITE3)
