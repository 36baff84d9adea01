
                    ZOVA CURRENCY DERIVATIVES EXCHANGE LTD.                                                                                                
TM ID  : 12345                                    PAGE        : 1                                                                                          
TM NAME: ZOVA SECURITIES PVT LTD                  REPORT DATE : 05 MAR 2026                                                                                
USER ID:    7    (BRANCH MANAGER)                                                                                                                          
BRANCH ID:  3                                                                                                                                              
DEALER ID:  7                                                                                                                                              
                    OPEN ORDERS REPORT                                                                                                                     
      ORDER NO B/S O/C     QUANTITY  BAL QTY         PRICE BAL VALUE                                                                                       
PARTICIPANT   P/C  ACCOUNT     COVER    TIME      TERMS    MF QTY     VALIDITY                                                                             
        TRIGGER    DISC   DISP QTY                  REMARKS                                                                                                
FUTCUR USDINR      27 MAR 2026                                                                                                                             
NORMAL MARKET                                                                                                                                              
                                                                                                                                                           
            1001B  OPEN        1000     1000    45.1234567  45123.46                                                                                       
              CLI  ACC1        COVERED  10:15:30                      DAY                                                                                  
                                                                                                                                                           
ACC1                       BUY  QTY:         1000  BUY  VALUE:    45123.46                                                                                 
ACC1                       SELL QTY:            0  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
            1002S  OPEN        2000     1500      MKT                                                                                                      
              PRO              COVERED  10:15:30                      09 MAR 2026                                                                          
                                                                                                                                                           
12345                      BUY  QTY:            0  BUY  VALUE:        0.00                                                                                 
12345                      SELL QTY:         2000  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
                                                                                                                                                           
                           BUY  QTY:         1000  BUY  VALUE:    45123.46                                                                                 
                           SELL QTY:         2000  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
OPTCUR USDINR      27 MAR 2026  83.50       CE                                                                                                             
                                                                                                                                                           
AUCTION MARKET                                                                                                                                             
                                                                                                                                                           
            1003B  OPEN         500      500      ATA                                                                                                      
PART0001      CLI  ACC2        COVERED  10:15:30  AON,MF       50                                                                                          
                    100                             HEDGE                                                                                                  
                                                                                                                                                           
ACC2                       BUY  QTY:          500  BUY  VALUE:        0.00                                                                                 
ACC2                       SELL QTY:            0  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
                                                                                                                                                           
                           BUY  QTY:          500  BUY  VALUE:        0.00                                                                                 
                           SELL QTY:            0  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
                                                                                                                                                           
    7                      BUY  QTY:         1500  BUY  VALUE:    45123.46                                                                                 
    7                      SELL QTY:         2000  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
BRANCH ID:  3                                                                                                                                              
DEALER ID:  8                                                                                                                                              
                                                                                                                                                           
FUTCUR EURINR      27 MAR 2026                                                                                                                             
                                                                                                                                                           
NORMAL MARKET                                                                                                                                              
                                                                                                                                                           
            1004S  OPEN         ***      ***      ATO                                                                                                      
              CLI  ACC3        COVERED  10:15:30                      09 MAR 2026                                                                          
            1005B  OPEN          10       10    90.5025000    905.02                                                                                       
              CLI  ACC3        COVERED  10:15:30  SL                  GTC                                                                                  
     90.4500000                                     STOP                                                                                                   
                    ZOVA CURRENCY DERIVATIVES EXCHANGE LTD.                                                                                                
TM ID  : 12345                                    PAGE        : 2                                                                                          
TM NAME: ZOVA SECURITIES PVT LTD                  REPORT DATE : 05 MAR 2026                                                                                
USER ID:    7    (BRANCH MANAGER)                                                                                                                          
BRANCH ID:  3                                                                                                                                              
DEALER ID:  8                                                                                                                                              
                    OPEN ORDERS REPORT                                                                                                                     
      ORDER NO B/S O/C     QUANTITY  BAL QTY         PRICE BAL VALUE                                                                                       
PARTICIPANT   P/C  ACCOUNT     COVER    TIME      TERMS    MF QTY     VALIDITY                                                                             
        TRIGGER    DISC   DISP QTY                  REMARKS                                                                                                
                                                                                                                                                           
ACC3                       BUY  QTY:           10  BUY  VALUE:      905.02                                                                                 
ACC3                       SELL QTY:    ***        SELL VALUE:  135750000000.00                                                                            
                                                                                                                                                           
                                                                                                                                                           
                           BUY  QTY:           10  BUY  VALUE:      905.02                                                                                 
                           SELL QTY:    ***        SELL VALUE:  135750000000.00                                                                            
                                                                                                                                                           
                                                                                                                                                           
    8                      BUY  QTY:           10  BUY  VALUE:      905.02                                                                                 
    8                      SELL QTY:    ***        SELL VALUE:  135750000000.00                                                                            
                                                                                                                                                           
BRANCH ID:  3                                                                                                                                              
DEALER ID:  9                                                                                                                                              
                                                                                                                                                           
FUTCUR GBPINR      27 MAR 2026                                                                                                                             
NORMAL MARKET                                                                                                                                              
                                                                                                                                                           
            1006B  OPEN         300      200   105.2500000  21050.00                                                                                       
              CLI  ACC4        COVERED  10:15:30                      GTC                                                                                  
                                                                                                                                                           
ACC4                       BUY  QTY:          300  BUY  VALUE:    31575.00                                                                                 
ACC4                       SELL QTY:            0  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
                                                                                                                                                           
                           BUY  QTY:          300  BUY  VALUE:    31575.00                                                                                 
                           SELL QTY:            0  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
                                                                                                                                                           
    9                      BUY  QTY:          300  BUY  VALUE:    31575.00                                                                                 
    9                      SELL QTY:            0  SELL VALUE:        0.00                                                                                 
                                                                                                                                                           
                                                                                                                                                           
DELHI                      BUY  QTY:         1810  BUY  VALUE:    77603.48                                                                                 
DELHI                      SELL QTY:    ***        SELL VALUE:  135750000000.00                                                                            
                                                                                                                                                           
                                                                                                                                                           
                    ******   END OF OPEN ORDER  REPORT ******                                                                                              
