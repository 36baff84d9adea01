
                    ZOVA STOCK EXCHANGE LTD.                                    
                                                                                
                              OPEN ORDERS REPORT                                
                                                                                
TM ID  :    12345                                 PAGE        : 1.              
TM NAME:    ZOVA SECURITIES PVT LTD               REPORT DATE : 15 JUN 2026     
USER ID:    23   (BRANCH MANAGER)                                               
                                                                                
ORDER NO          B/S         QTY    BAL QTY         PRICE      BAL VALUE       
PARTCPT    PRO/CLI      A/C No    TIME      LB TERM  MF QTY ORD DUR TRIG PRICE  
DISCL QTY  DISPL QTY          REMARKS                                           
                                                                                
BRANCH ID:  3                                                                   
DEALER ID:  23                                                                  
                                                                                
RELIANCE EQ                                                                     
NORMAL MARKET                                                                   
                                                                                
            2001  B           100        100       2450.50      245050.00       
              CLI  ACC1       09:55:07                     GTC                  
                                                                                
ACC1                       BUY  QTY:          100  BUY  VALUE:       245050.00  
ACC1                       SELL QTY:            0  SELL VALUE:            0.00  
                                                                                
            2002  S            50         50        MKT                         
              CLI             09:55:07                                          
                                                                                
12345                      BUY  QTY:            0  BUY  VALUE:            0.00  
12345                      SELL QTY:           50  SELL VALUE:            0.00  
                                                                                
            2003  S            40         30       2450.00       73500.00       
              CLI  ACC2       09:55:07                     18 JUN 2026          
                                                                                
ACC2                       BUY  QTY:            0  BUY  VALUE:            0.00  
ACC2                       SELL QTY:           40  SELL VALUE:        98000.00  
                                                                                
                                                                                
RELIANCE                   BUY  QTY:          100  BUY  VALUE:       245050.00  
RELIANCE                   SELL QTY:           90  SELL VALUE:        98000.00  
                                                                                
                                                                                
   23                      BUY  QTY:          100  BUY  VALUE:       245050.00  
   23                      SELL QTY:           90  SELL VALUE:        98000.00  
                                                                                
BRANCH ID:  3                                                                   
DEALER ID:  24                                                                  
                                                                                
TCS EQ                                                                          
                                                                                
NORMAL MARKET                                                                   
                                                                                
1234567890123456  B            10         10       3500.00       35000.00       
PART0001      CLI  ACC3       09:55:07  AON,MF        5                         
        6          3          HEDGE                                             
                                                                                
                                                                                
                              OPEN ORDERS REPORT                                
                                                                                
TM ID  :    12345                                 PAGE        : 2.              
TM NAME:    ZOVA SECURITIES PVT LTD               REPORT DATE : 15 JUN 2026     
USER ID:    23   (BRANCH MANAGER)                                               
                                                                                
ORDER NO          B/S         QTY    BAL QTY         PRICE      BAL VALUE       
PARTCPT    PRO/CLI      A/C No    TIME      LB TERM  MF QTY ORD DUR TRIG PRICE  
DISCL QTY  DISPL QTY          REMARKS                                           
                                                                                
BRANCH ID:  3                                                                   
DEALER ID:  24                                                                  
                                                                                
AUCTION MARKET                                                                  
                                                                                
            2005  S            20         20        ATA                         
              CLI  ACC3       09:55:07                     DAY                  
                                                                                
ACC3                       BUY  QTY:           10  BUY  VALUE:        35000.00  
ACC3                       SELL QTY:           20  SELL VALUE:            0.00  
                                                                                
                                                                                
TCS                        BUY  QTY:           10  BUY  VALUE:        35000.00  
TCS                        SELL QTY:           20  SELL VALUE:            0.00  
                                                                                
                                                                                
   24                      BUY  QTY:           10  BUY  VALUE:        35000.00  
   24                      SELL QTY:           20  SELL VALUE:            0.00  
                                                                                
BRANCH ID:  3                                                                   
DEALER ID:  31                                                                  
                                                                                
INFY BE                                                                         
                                                                                
ODDLOT MARKET                                                                   
                                                                                
            2006  B             7          7        ATO                         
              CLI  ACC4       09:55:07  SL                               1490.00
                                                                                
ACC4                       BUY  QTY:            7  BUY  VALUE:        10500.00  
ACC4                       SELL QTY:            0  SELL VALUE:            0.00  
                                                                                
                                                                                
INFY                       BUY  QTY:            7  BUY  VALUE:        10500.00  
INFY                       SELL QTY:            0  SELL VALUE:            0.00  
                                                                                
                                                                                
   31                      BUY  QTY:            7  BUY  VALUE:        10500.00  
   31                      SELL QTY:            0  SELL VALUE:            0.00  
                                                                                
                                                                                
DELHI                      BUY  QTY:          117  BUY  VALUE:       290550.00  
DELHI                      SELL QTY:          110  SELL VALUE:        98000.00  
                                                                                
                                                                                
                    ******   END OF OPEN ORDER  REPORT ******                   
