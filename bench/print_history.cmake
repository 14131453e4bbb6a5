# A year of service against the first evening: the print path on the embedded store and
# through orvanel_server, with 100 and 100,000 print jobs kept (year_of_data writes them).
if(TARGET docdb_remote AND TARGET orvanel_test_server AND TARGET printing_jobs_test_support)
    add_executable(print_history_bench ${CMAKE_CURRENT_LIST_DIR}/print_history_bench.cpp
        ${CMAKE_CURRENT_LIST_DIR}/year_of_data.cpp)
    target_include_directories(print_history_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(print_history_bench PRIVATE printing_application printing_test_support
        printing_jobs_test_support orders_data payment_data reservations_data reservations_domain docdb_sqlite docdb_remote orvanel_test_server
        remote_delay_proxy kvstore core_time benchmark::benchmark Qt6::Core Qt6::Network)
endif()
