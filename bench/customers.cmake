# Quote figures: the PDF of a 60-line quote, from the quote to its bytes.
if(ORVANEL_WITH_UI)
    add_executable(quote_pdf_bench ${CMAKE_CURRENT_LIST_DIR}/quote_pdf_bench.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/offscreen_gui_bench_main.cpp)
    target_include_directories(quote_pdf_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
    target_link_libraries(quote_pdf_bench PRIVATE orders_quote_export benchmark::benchmark Qt6::Gui)
endif()

# The customer list of 500 accounts with live balances, and a movement of another device
# reaching its card.
if(ORVANEL_WITH_UI)
    add_executable(customer_list_bench ${CMAKE_CURRENT_LIST_DIR}/customer_list_bench.cpp
                                       ${CMAKE_CURRENT_LIST_DIR}/offscreen_gui_bench_main.cpp)
    target_include_directories(customer_list_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
    target_link_libraries(customer_list_bench PRIVATE customers_presentation docdb_sqlite benchmark::benchmark
                          Qt6::Gui Qt6::Test)
endif()
