# The order page: its rebuild, "Envoyer" beside one change of the session, and the picker's search.
if(ORVANEL_WITH_UI)
    add_executable(order_page_bench ${CMAKE_CURRENT_LIST_DIR}/order_page_bench.cpp)
    target_include_directories(order_page_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests)
    target_link_libraries(order_page_bench PRIVATE ordering_presentation docdb_sqlite orders_data core_time
        benchmark::benchmark Qt6::Gui Qt6::Test)
endif()
